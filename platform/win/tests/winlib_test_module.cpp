// The library the loader tests load: one export.
extern "C" __attribute__((visibility("default"))) int WinlibTestAnswer() { return 42; }
