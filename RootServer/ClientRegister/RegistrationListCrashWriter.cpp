// A helper process of the registration list tests: loads the list that the
// settings name, registers more computers and writes the list. The test
// kills it while it writes, the way a crash or a power cut would end it.
//
//   registration_list_crash_writer <computers to add>

#include <cstdio>
#include <cstdlib>

#include "RootServer/ClientRegister/ClientRegistrationList.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: registration_list_crash_writer <count>\n");
        return 2;
    }
    const unsigned long count = std::strtoul(argv[1], nullptr, 10);
    ClientRegistrationList list{ClientRegisterConfiguration()};
    for (unsigned long i = 0; i < count; ++i) {
        std::uint64_t id = 0;
        list.Register(id, 0, false, false, 0x0A000000u + static_cast<std::uint32_t>(i), 1, false);
    }
    list.WriteIfLoaded();
    std::printf("the list was written whole\n");
    return 0;
}
