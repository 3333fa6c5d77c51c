#include "shell/components/Instantiate.h"

#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/rooms/RoomService.h"
#include "platform/ui/Node.h"

void Instantiate::start()
{
    if (!templ) {
        services().log->error("Instantiate: no template object is set; no networked object made");
        return;
    }
    // Outside a room the service refuses and logs it; the result is not kept either way.
    services().rooms->createObject(templ->name, Vec3{0, 0, 0}, Rotation{}, 0, {});
}
