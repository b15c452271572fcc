// Built into every test and fuzz program of a sanitized tree: the sanitizers' runtime options,
// so a program run by hand behaves as it does under ctest. Every report ends the process; the
// suppressions live in tests/sanitizers/, each entry with the reason it is there.

#define HALMO_SUPPRESSIONS(file) "suppressions=" HALMO_SANITIZER_SUPPRESSIONS "/" file

extern "C"
{
const char* __asan_default_options() { return "halt_on_error=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1"; }
const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
const char* __lsan_default_options() { return HALMO_SUPPRESSIONS ("lsan.supp") ":print_suppressions=0"; }
const char* __tsan_default_options() { return HALMO_SUPPRESSIONS ("tsan.supp") ":halt_on_error=1:second_deadlock_stack=1:print_suppressions=0"; }
}
