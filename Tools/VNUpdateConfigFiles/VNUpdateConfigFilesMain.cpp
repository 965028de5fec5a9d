#include <string>
#include <vector>

#include "Tools/VNUpdateConfigFiles/VNUpdateConfigFiles.h"

int main(int argc, char** argv) { return RunUpdateConfigFiles(std::vector<std::string>(argv + 1, argv + argc)); }
