// The program that links one layer of the host alone, with all of its
// objects (tests/host/CMakeLists.txt): it runs nothing; that it links is the
// check that the layer calls no layer above it.
int main() { return 0; }
