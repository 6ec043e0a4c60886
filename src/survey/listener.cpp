/*
 * Defines the global survey listener pointer, which starts out null.
 */
#include "survey/listener.h"

namespace modalyx {

SurveyListener *survey_listener = nullptr;

}  // namespace modalyx
