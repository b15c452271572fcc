// Built into every test and fuzz program of a sanitized tree: the sanitizers' runtime options,
// so a program run by hand behaves as it does under ctest. Every report ends the process; the
// suppressions live in tests/sanitizers/, each entry with the reason it is there.

#include <dlfcn.h>
#include <initializer_list>

#define HALMO_SUPPRESSIONS(file) "suppressions=" HALMO_SANITIZER_SUPPRESSIONS "/" file

extern "C"
{
const char* __asan_default_options() { return "halt_on_error=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1"; }
const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
const char* __lsan_default_options() { return HALMO_SUPPRESSIONS ("lsan.supp") ":print_suppressions=0"; }
const char* __tsan_default_options() { return HALMO_SUPPRESSIONS ("tsan.supp") ":halt_on_error=1:second_deadlock_stack=1:print_suppressions=0"; }
}

namespace
{
// JUCE opens the X11 client libraries at run time and closes them again when its windowing
// system goes away. The leak check runs after that, so anything those libraries keep for the
// life of the display would be reported from an unloaded, nameless module that no suppression
// can name. Keeping the libraries mapped to the end lets each report name its library; the
// libraries JUCE opens and cannot load here are simply not pinned.
struct KeepWindowingLibrariesLoaded
{
    KeepWindowingLibrariesLoaded()
    {
        for (const auto* name : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1",
                                  "libXrender.so.1", "libXrandr.so.2" })
            dlopen (name, RTLD_LAZY | RTLD_NODELETE);
    }
};

const KeepWindowingLibrariesLoaded keepWindowingLibrariesLoaded;
} // namespace
