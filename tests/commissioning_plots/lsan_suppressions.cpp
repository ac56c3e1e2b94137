// Leaks that are the system's, not ours, for a run under AddressSanitizer: drawing text loads the font
// configuration, whose cache lives as long as the process. The sanitizer asks for this list at start-up.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
