// The number forms live in the room below every other, so that the survey can share them.
#pragma once

#include "common/number_forms.h"
