// Carries the program's version resource; the tests read it back.
int main() {
    return 0;
}
