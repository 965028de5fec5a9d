// Each library is used from its own file, as modules are: the two headers
// never meet in one file, only in the program.
int LeftPart();
int RightPart();

int main() { return LeftPart() + RightPart(); }
