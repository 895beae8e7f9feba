// mkdemo: builds the demo installation in a directory.
//   mkdemo DIR INSTALL_FRM BIN_DIR
// DIR must hold the database quorvane.db, created from the schema beforehand (qvmkdb); the
// generator adds the drives, the machine configuration, env.sh and the rows of the demo.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "platform/sql/sql.h"
#include "tools/mkdemo/installation.h"
#include "tools/mkdemo/mkdemo.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 4) {
        std::fprintf(stderr, "usage: mkdemo DIR INSTALL_FRM BIN_DIR\n");
        return 2;
    }
    try {
        mkdemo::Layout layout{fs::absolute(argv[1])};
        const mkdemo::Sources sources{fs::absolute(argv[2]), fs::absolute(argv[3])};
        if (!fs::is_regular_file(layout.database())) {
            std::fprintf(stderr, "mkdemo: %s does not exist; create it with qvmkdb first\n",
                         layout.database().c_str());
            return 1;
        }
        mkdemo::make_drives(layout, sources);
        mkdemo::write_machine_config(layout);
        mkdemo::write_environment(layout, sources);
        if (sql::connect(layout.database().string()) < 0) {
            std::fprintf(stderr, "mkdemo: cannot open %s: %s\n", layout.database().c_str(),
                         std::string(sql::message_for(sql::sqlca.sqlcode)).c_str());
            return 1;
        }
        mkdemo::add_installation_rows();
        mkdemo::add_demo_documents(layout);
        sql::disconnect();
        mkdemo::make_multiuser_copy(layout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
