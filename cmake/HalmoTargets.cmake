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

# Every file of ours includes JUCE's headers, and parsing them is most of its compile time; with
# HALMO_PRECOMPILED_HEADERS each target parses them once. scripts/configure.sh, the profile-guided
# trees and the thread-sanitized tree set it. It is off by default because the compiler cache
# cannot reuse compiles that read a precompiled header. The precompiled header reaches every file
# of a target, so it hides a JUCE module or standard header that a file uses but does not
# include: the address-sanitized tree (scripts/test-sanitized.sh) builds without it, as a
# configure without options does, so that such a file fails there.
option(HALMO_PRECOMPILED_HEADERS "Precompile JUCE's headers once per target" OFF)

function(halmo_precompile_juce_headers target)
    if(HALMO_PRECOMPILED_HEADERS)
        # JUCE's module sources set their own configuration before they include JUCE.
        file(GLOB juce_module_sources ${JUCE_MODULES_DIR}/*/*.cpp)
        set_source_files_properties(${juce_module_sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        target_precompile_headers(${target} PRIVATE
            <juce_audio_processors/juce_audio_processors.h> <juce_dsp/juce_dsp.h> ${ARGN})
    endif()
endfunction()
