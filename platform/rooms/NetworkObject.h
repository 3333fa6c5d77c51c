#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/device/Device.h"
#include "protocol/Rotation.h"
#include "protocol/StreamValue.h"

// A networked object of the current room: made from a template by its owner, copied to every
// member, removed when its owner leaves. Its id is also the id of its network view.
struct NetworkObject {
    std::int32_t id = 0;
    std::int32_t ownerActor = 0;
    std::string templateName;
    Vec3 position;
    Rotation rotation;
    int group = 0;
    std::vector<StreamValue> data;
    bool isMine = false;
};
