// The view-test helpers of the kit's own tests, shared with these tests.
#include "../uikit/ui_test_kit.cpp"
