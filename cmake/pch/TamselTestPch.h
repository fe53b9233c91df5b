// Added to the precompiled headers of the test programs.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
