/*
 * Defines the one locator instance that the extern declaration in sl.h refers to.
 */
#include "infrastructure/di/sl.h"

ServiceLocator sl;
