/*
 * Answers the game's questions about the machine through SDL and the system's list of network
 * interfaces. The constructor looks for an accelerometer; acceleration() reads it and falls back
 * to the arrow keys when there is none or a reading fails. Reachability is judged from interface
 * addresses alone, without sending anything. Links are checked before they go to the system, and
 * reach the log only through urlForLog.
 */
#include "platform/sdl/SdlDevice.h"

#include <SDL.h>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cmath>

#include "platform/device/Log.h"
#include "platform/device/NullLog.h"
#include "platform/device/UrlPolicy.h"

namespace {

// Desktop tilt of an arrow key: sin(30 degrees).
constexpr float kKeyTilt = 0.5f;

// An address that only reaches this machine or this link says nothing about the internet.
bool isRoutableAddress(const sockaddr* addr)
{
    if (addr->sa_family == AF_INET) {
        // Converted to host order so that the shifts below find the address's first bytes at the
        // top.
        auto ip = ntohl(reinterpret_cast<const sockaddr_in*>(addr)->sin_addr.s_addr);
        bool loopback = (ip >> 24) == 127;
        bool linkLocal = (ip >> 16) == 0xa9fe;  // 169.254/16
        return ip != 0 && !loopback && !linkLocal;
    }
    if (addr->sa_family == AF_INET6) {
        const auto& ip = reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr;
        return !IN6_IS_ADDR_LOOPBACK(&ip) && !IN6_IS_ADDR_LINKLOCAL(&ip) && !IN6_IS_ADDR_UNSPECIFIED(&ip);
    }
    return false;
}

}  // namespace

SdlDevice::SdlDevice(Log* log) : m_log(log ? log : &NullLog::instance())
{
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) {
        m_log->error(std::string("Device: no sensor support: ") + SDL_GetError());
        // m_sensorSubsystem stays false here, so the destructor does not shut down a subsystem
        // that never started.
        return;
    }
    m_sensorSubsystem = true;
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
        m_sensor = SDL_SensorOpen(i);
        if (m_sensor) {
            const char* name = SDL_SensorGetName(m_sensor);
            m_log->info(std::string("Device: accelerometer ") + (name ? name : "(unnamed)"));
            return;
        }
        // The loop goes on, so a later accelerometer can still be used.
        m_log->error(std::string("Device: cannot open the accelerometer: ") + SDL_GetError());
    }
}

SdlDevice::~SdlDevice()
{
    // The sensor must be closed before its subsystem is shut down.
    if (m_sensor) SDL_SensorClose(m_sensor);
    if (m_sensorSubsystem) SDL_QuitSubSystem(SDL_INIT_SENSOR);
}

std::string SdlDevice::platformName() const { return SDL_GetPlatform(); }

bool SdlDevice::isBackKeyHeld() const
{
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    return keys[SDL_SCANCODE_ESCAPE] || keys[SDL_SCANCODE_AC_BACK];
}

Vec3 SdlDevice::acceleration() const
{
    if (m_sensor) {
        float data[3] = {0, 0, 0};
        if (SDL_SensorGetData(m_sensor, data, 3) == 0) {
            // SDL reports the sensor's reaction to gravity in m/s²; the game wants the pull
            // of gravity in g, so a phone lying face up reads (0, 0, -1).
            return {-data[0] / SDL_STANDARD_GRAVITY, -data[1] / SDL_STANDARD_GRAVITY, -data[2] / SDL_STANDARD_GRAVITY};
        }
    }
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    Vec3 a;
    a.x = (keys[SDL_SCANCODE_RIGHT] ? kKeyTilt : 0.f) - (keys[SDL_SCANCODE_LEFT] ? kKeyTilt : 0.f);
    a.y = (keys[SDL_SCANCODE_UP] ? kKeyTilt : 0.f) - (keys[SDL_SCANCODE_DOWN] ? kKeyTilt : 0.f);
    // Opposite keys cancel out. Right and up together give x = y = 0.5 and z = -sqrt(0.5), about
    // -0.707. At most 0.5 is taken from 1, so the root is always real.
    a.z = -std::sqrt(1.f - a.x * a.x - a.y * a.y);
    return a;
}

// True means that some running interface other than loopback has a routable address, not that a
// server would answer.
bool SdlDevice::isInternetReachable() const
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool reachable = false;
    for (ifaddrs* it = list; it && !reachable; it = it->ifa_next) {
        // An interface can be listed without an address.
        if (!it->ifa_addr) continue;
        unsigned flags = it->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
        reachable = isRoutableAddress(it->ifa_addr);
    }
    freeifaddrs(list);
    return reachable;
}

bool SdlDevice::openUrl(const std::string& url)
{
    if (!isOpenableUrl(url)) {
        m_log->error("Device: refused to open an address that is not a plain http or https one: " + urlForLog(url));
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        m_log->error("Device: cannot open " + urlForLog(url) + ": " + SDL_GetError());
        return false;
    }
    m_log->info("Device: opened " + urlForLog(url));
    return true;
}
