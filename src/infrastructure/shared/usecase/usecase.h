#pragma once

#include <QCoroTask>

#include "infrastructure/network/failure.h"

// One operation of the domain: answers either a Failure or a value, never throws.
template <class Type, class Params>
class UseCase {
public:
    virtual ~UseCase() = default;
    virtual QCoro::Task<FailureOr<Type>> call(Params params) = 0;
};
