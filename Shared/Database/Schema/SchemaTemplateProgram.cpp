// vnt_schema_template create|drop: the CTest fixture that makes the test
// run's schema template before the database tests and drops it after them
// (SchemaTemplate.h).

#include <cstdio>
#include <exception>
#include <string>

#include "Database/Schema/SchemaTemplate.h"

int main(int argc, char** argv) {
    const std::string command = argc == 2 ? argv[1] : "";
    if (command != "create" && command != "drop") {
        std::fprintf(stderr, "usage: vnt_schema_template create|drop\n");
        return 2;
    }
    try {
        if (command == "create") {
            CreateSchemaTemplate();
            std::printf("schema template %s\n", CurrentSchemaTemplate().c_str());
        } else {
            DropSchemaTemplate();
        }
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "vnt_schema_template %s: %s\n", command.c_str(), failure.what());
        return 1;
    }
}
