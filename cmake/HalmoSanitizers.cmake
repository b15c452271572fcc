# Sanitized trees. HALMO_SANITIZE=address,undefined or HALMO_SANITIZE=thread instruments the
# plug-in's code, its tests and fuzz targets, and JUCE's modules with the address or thread
# sanitizer (so a misuse of JUCE shows inside it too). The undefined-behaviour checks cover our
# own code only: JUCE is not ours to fix, and its instrumented modules would take twice as long
# to build. Every report ends the process.
#
# These trees build as RelWithDebInfo at -O1 without link-time optimisation: quick to compile,
# fast enough to run every test, with line tables for the reports. (JUCE adds -O3 after our
# flags in a Release tree, so that build type is refused here.)
set(HALMO_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread; empty for none")

# Adds the runtime options of a sanitized tree to a test or fuzz program; does nothing otherwise.
function(halmo_add_sanitizer_options target)
    if(HALMO_SANITIZE)
        target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/SanitizerOptions.cpp)
        set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/support/SanitizerOptions.cpp PROPERTIES
            COMPILE_DEFINITIONS HALMO_SANITIZER_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/tests/sanitizers"
            SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

if(NOT HALMO_SANITIZE)
    return()
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
elseif(CMAKE_BUILD_TYPE STREQUAL "Release")
    message(FATAL_ERROR "A sanitized tree builds as RelWithDebInfo (or Debug), not Release")
endif()

set(halmo_sanitizers ${HALMO_SANITIZE})
set(halmo_juce_exceptions "")
if(HALMO_SANITIZE MATCHES "undefined")
    # Converting a float that does not fit into an integer is undefined, and DSP code does it
    # when a NaN reaches an index; GCC's "undefined" group leaves this check out.
    string(APPEND halmo_sanitizers ",float-cast-overflow")
    list(APPEND halmo_juce_exceptions -fno-sanitize=undefined,float-cast-overflow)
endif()

add_compile_options(-fsanitize=${halmo_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer -O1 -g1)
add_link_options(-fsanitize=${halmo_sanitizers})

# With clang, the address-sanitized tree also carries libFuzzer's coverage instrumentation, so
# the fuzz targets (tests/fuzz) steer by the branches the plug-in's code takes.
if(HALMO_SANITIZE MATCHES "address" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer")
    check_cxx_source_compiles([[
        #include <cstddef>
        #include <cstdint>
        extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t*, std::size_t) { return 0; }
    ]] HALMO_HAVE_LIBFUZZER)
    unset(CMAKE_REQUIRED_FLAGS)
    if(HALMO_HAVE_LIBFUZZER)
        add_compile_options(-fsanitize=fuzzer-no-link)
        list(APPEND halmo_juce_exceptions -fno-sanitize=fuzzer-no-link)
    endif()
endif()

# JUCE's module sources are compiled by the targets that link the modules, in the directories
# that define those targets; once every directory is read, they drop the checks above that are
# meant for our code only. The bundle leaves the sanitizer's runtime to the program that loads
# it, so it may not insist on resolving every symbol at link time as JUCE asks.
function(halmo_limit_juce_instrumentation)
    if(TARGET QuoraneHalmo_VST3)
        target_link_options(QuoraneHalmo_VST3 PRIVATE -Wl,-z,undefs)
    endif()
    if(NOT halmo_juce_exceptions)
        return()
    endif()
    file(GLOB juce_module_sources ${JUCE_MODULES_DIR}/*/*.cpp)
    get_property(directories DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
    set_source_files_properties(${juce_module_sources} DIRECTORY ${CMAKE_SOURCE_DIR} ${directories}
        PROPERTIES COMPILE_OPTIONS "${halmo_juce_exceptions}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL halmo_limit_juce_instrumentation)
