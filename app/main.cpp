// Entry point of vorn-qt-example (start-up sequence lands with the application).
int main() { return 0; }
