// Precompiled for every test binary (MARISCO_PCH): the libraries' set and GoogleTest.
#include "MariscoPch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
