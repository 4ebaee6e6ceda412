// The history state holder's test world (isolated database, fake engine), shared with these tests.
#include "../history/history_fixture.cpp"
