/*
 * Reads facts about a running process from the text tables Linux keeps under /proc. findListener
 * goes from a port to a socket inode through listeningInode, then to the process holding that
 * inode. Its pid feeds residentMegabytes and cpuSeconds, which both answer -1 for the 0 that
 * stands for no match.
 */
#include "server/load/ServerMemory.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {
// The socket inode of the listening socket on port, from one /proc/net table.
std::string listeningInode(const char* table, unsigned short port)
{
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        const auto colon = local.rfind(':');
        if (colon == std::string::npos || state != "0A") continue;  // 0A: listening
        // The local address is written ADDRESS:PORT in hex, so the part after the last colon is
        // read in base 16: 1E14 is port 7700.
        if (std::stoul(local.substr(colon + 1), nullptr, 16) == port) return inode;
    }
    return "";
}
}  // namespace

int ServerMemory::findListener(unsigned short port)
{
    std::string inode = listeningInode("/proc/net/tcp", port);
    if (inode.empty()) inode = listeningInode("/proc/net/tcp6", port);
    if (inode.empty()) return 0;
    const std::string target = "socket:[" + inode + "]";
    std::error_code ec;
    for (const auto& process : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = process.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code fdError;
        // Another user's fd directory cannot be opened; with the error code that gives an empty
        // loop instead of an exception, and the search goes on.
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code linkError;
            if (std::filesystem::read_symlink(fd.path(), linkError).string() == target) return std::stoi(name);
        }
    }
    return 0;
}

double ServerMemory::residentMegabytes(int pid)
{
    if (pid <= 0) return -1;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            double kb = 0;
            fields >> kb;
            return kb / 1024.0;
        }
    }
    return -1;
}

double ServerMemory::cpuSeconds(int pid)
{
    if (pid <= 0) return -1;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return -1;
    // Fields after the command name, which is in parentheses and may hold spaces.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string skip;
    // The state is field 3 of the line, so skipping 11 fields leads to fields 14 and 15, user and
    // system time in clock ticks. At 100 ticks a second, 200 and 50 make 2.5 seconds.
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
