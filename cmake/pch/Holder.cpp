// Compiled only to make the shared precompiled header; the program itself does nothing.
int main() {
    return 0;
}
