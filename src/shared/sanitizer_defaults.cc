// The sanitizers' settings, linked into every program of a build with
// sanitizers (ZORELLA_SANITIZE): compiled in, so that they hold wherever a
// program starts, from ctest, as a test's child process with an environment
// of its own, or by hand. ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS still
// override them.

extern "C" {

// Leaks are reported at exit, and the order of static initialisation across
// files is checked. The window's programs record the whole stack of every
// allocation (not only the frames that keep a frame pointer), so that a leak
// deep in a system library shows the library that made it, which the
// suppressions below name; that costs too much time in the others, which
// allocate far more and open no window.
__attribute__((used, visibility("default"))) const char* __asan_default_options() {
#if ZORELLA_SANITIZER_FULL_STACKS
  return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:"
         "fast_unwind_on_malloc=0";
#else
  return "detect_leaks=1:check_initialization_order=1:strict_init_order=1";
#endif
}

// The first undefined behaviour ends the program, with its stack (the build
// compiles with -fno-sanitize-recover as well).
__attribute__((used, visibility("default"))) const char* __ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1";
}

// Leaks of system libraries, never of the program's own code, each named by
// the library that makes it.
__attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return
      // A window on Wayland leaves 688 bytes at exit, in two places.
      // Qt's Wayland client never destroys the proxies of the compositor's
      // globals that it binds at start (wl_shm, wl_subcompositor, ...: 560
      // bytes, allocated by libwayland-client).
      "leak:libQt6WaylandClient.so\n"
      // Mesa's EGL keeps 128 bytes that its driver allocates once per
      // process when Qt's Wayland client sets up its EGL buffers; the driver
      // is unloaded before the leak check, so only libEGL_mesa is named.
      "leak:libEGL_mesa.so\n"
      // On X11, Qt's D-Bus thread (the session bus, for the accessibility
      // bus) leaves libdbus's last read buffer (1032 bytes) to its
      // connection, which is never closed before the process ends.
      "leak:libQt6DBus.so\n";
}

}  // extern "C"
