/*
 * Hides the crack effect's node once its animation has finished.
 */
#include "core/match/CrackAnim.h"

#include "platform/ui/Node.h"

void CrackAnim::HideMe()
{
    if (mAnim) mAnim->setActive(false);
}
