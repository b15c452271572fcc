# JUCE's modules are interface targets that add their sources to whatever links them. Each module
# set is compiled into one static library; programs that use it take the library's include paths
# and definitions and link the library, so JUCE is never compiled twice for one set.
function(halmo_use_juce_library target library)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE ${library})
endfunction()
