#pragma once
#include <string>

// Finds the tavo-rooms process of the load test and reads its memory and processor time from /proc.
class ServerMemory {
public:
    // The process listening on the TCP port, or 0 when none of this user's processes is.
    static int findListener(unsigned short port);
    // Resident memory of the process in megabytes, or a negative number when unknown.
    static double residentMegabytes(int pid);
    // Processor time the process has used so far, in seconds, or a negative number when unknown.
    static double cpuSeconds(int pid);
};
