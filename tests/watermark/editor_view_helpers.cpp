// The view-test helpers of the kit's and the history views' tests, shared with these tests.
#include "../historyui/history_test_window.cpp"
#include "../uikit/ui_test_kit.cpp"
