# Profile-guided optimisation (GCC): HALMO_PROFILE_GUIDED=GENERATE builds every target instrumented
# to count its branches and calls into HALMO_PROFILE_DIR; USE compiles with those counts, so the
# compiler lays out, inlines and unrolls the hot per-voice code for the paths the render takes.
# Neither changes floating-point results: the same -ffp-contract=off code, only arranged
# differently. scripts/build-profiled.sh runs the two trees in turn; OFF (the default) leaves the
# build as it is.
set(HALMO_PROFILE_GUIDED OFF CACHE STRING "Profile-guided optimisation: OFF, GENERATE or USE")
set_property(CACHE HALMO_PROFILE_GUIDED PROPERTY STRINGS OFF GENERATE USE)
set(HALMO_PROFILE_DIR "${CMAKE_BINARY_DIR}/profile" CACHE PATH "Where GENERATE writes and USE reads the profile")

if(HALMO_PROFILE_GUIDED STREQUAL "GENERATE" OR HALMO_PROFILE_GUIDED STREQUAL "USE")
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        message(FATAL_ERROR "HALMO_PROFILE_GUIDED needs GCC")
    endif()
    # Profile files are named after the object's path with the tree's own folder taken off, so a
    # profile written by one tree is found by another.
    set(halmo_profile_tree -fprofile-prefix-path=${CMAKE_BINARY_DIR})
    if(HALMO_PROFILE_GUIDED STREQUAL "GENERATE")
        # The training runs on one thread: plain counter updates are exact and cost least.
        add_compile_options(-fprofile-generate=${HALMO_PROFILE_DIR} -fprofile-update=single ${halmo_profile_tree})
        add_link_options(-fprofile-generate=${HALMO_PROFILE_DIR})
    else()
        # Code the training never ran (the editor, the host calls) keeps its usual optimisation,
        # and a file edited since the training compiles without its stale counts.
        add_compile_options(-fprofile-use=${HALMO_PROFILE_DIR} -fprofile-partial-training ${halmo_profile_tree}
                            -Wno-missing-profile -Wno-error=coverage-mismatch)
        add_link_options(-fprofile-use=${HALMO_PROFILE_DIR} -fprofile-partial-training)
        # The compiler cache would not see a new profile under the mapped names and could hand
        # back objects built from an old one.
        set(CMAKE_C_COMPILER_LAUNCHER "")
        set(CMAKE_CXX_COMPILER_LAUNCHER "")
    endif()
elseif(NOT HALMO_PROFILE_GUIDED STREQUAL "OFF")
    message(FATAL_ERROR "HALMO_PROFILE_GUIDED is OFF, GENERATE or USE, not ${HALMO_PROFILE_GUIDED}")
endif()
