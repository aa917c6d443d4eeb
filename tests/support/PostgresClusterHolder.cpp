// Holds a PostgreSQL test cluster until its input closes or it is killed: prints the cluster's
// folder and the server's process, one a line.

#include "tests/support/PostgresCluster.h"

#include <iostream>
#include <stdexcept>
#include <string>

int main() {
    try {
        PostgresCluster cluster;
        std::cout << cluster.SocketFolder() << '\n' << cluster.ServerProcess() << std::endl;
        for (std::string line; std::getline(std::cin, line);) {
        }
    } catch (const std::exception& e) {
        std::cout << "error: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
