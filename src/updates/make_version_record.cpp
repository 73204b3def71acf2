// Writes the C++ source that puts the program's version record into its own
// ELF section, where verify_executable_version reads it back from the file.
#include <fstream>
#include <iostream>

#include "base/app_identity.h"
#include "platform/version_record.h"
#include "updates/version_check.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_version_record OUTPUT.cpp\n";
        return 2;
    }
    const std::string record = tarnwick::build_version_resource(
        tarnwick::program_version_record(tarnwick::APP_VERSION, tarnwick::APP_NAME));
    std::ofstream out(argv[1]);
    out << "// Made by make_version_record: the program's version record.\n"
        << "extern const unsigned char TARNWICK_VERSION_RECORD[" << record.size() << "];\n"
        << "__attribute__((section(\"" << tarnwick::platform::VERSION_RECORD_SECTION
        << "\"), used, aligned(4))) const unsigned char TARNWICK_VERSION_RECORD[" << record.size() << "] = {";
    for (std::size_t i = 0; i < record.size(); ++i) {
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(static_cast<unsigned char>(record[i]))
            << ",";
    }
    out << "\n};\n";
    return out ? 0 : 1;
}
