// uihost entry point (the Qt host lands with its own work).
int main() { return 0; }
