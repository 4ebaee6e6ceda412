/*
 * Hands out one function-local silent instance, built on first call and returned by reference on
 * every call.
 */
#include "platform/haptics/haptic_feedback.h"

HapticFeedback& HapticFeedback::silent() {
    static SilentHapticFeedback instance;
    return instance;
}
