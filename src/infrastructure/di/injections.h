#pragma once

#include <QCoroTask>

// Wires the media-link chain into `sl`: the API client and its handler, the data source, the
// repository and the nine use cases as lazy singletons, HomeCubit as a factory. Registers
// only; nothing is built (and nothing touches the network, files or platform) until the
// first lookup.
class Injections {
public:
    Injections() = delete;
    static QCoro::Task<> init();
};
