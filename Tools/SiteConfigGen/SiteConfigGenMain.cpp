/*
 * Passes the arguments after the program name to RunSiteConfigGen, whose result becomes the exit
 * code.
 */
#include <string>
#include <vector>

#include "Tools/SiteConfigGen/SiteConfigGen.h"

int main(int argc, char** argv) { return RunSiteConfigGen(std::vector<std::string>(argv + 1, argv + argc)); }
