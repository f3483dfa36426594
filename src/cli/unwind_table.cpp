// The static program finds its unwind entries in the table the linker writes
// (.eh_frame_hdr, sorted for a binary search), as a dynamic program does.
// The static start file (crtbeginT.o) would otherwise register the program's
// .eh_frame with libgcc, and libgcc sorts every registered entry at the first
// exception: each --help, --version and error exit paid some milliseconds
// for it. The link (src/cli/CMakeLists.txt) wraps the two calls of the start
// file into these, which register nothing; libgcc then looks the entries up
// through the program headers.
//
// The names are libgcc's, as --wrap makes them; they cannot be in a namespace.
extern "C" {
void __wrap___register_frame_info(const void*, void*) {}
void* __wrap___deregister_frame_info(const void*) { return nullptr; }
}
