// Weak stand-in of the NVRAM variable lookup until the NVRAM region lands in
// core/: no variable is set. The real nvram_get replaces it.
const char* nvram_get(const char* name);
__attribute__((weak)) const char* nvram_get(const char*) { return nullptr; }
