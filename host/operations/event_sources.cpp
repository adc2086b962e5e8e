#include "host/operations/event_sources.h"

#include <QEventTransition>

namespace vorn::uihost {

void followEventSource(QEventTransition* transition) {
  QObject* source = transition->eventSource();
  if (source == nullptr) return;
  // The transition is the context: the connection goes with it. The source
  // is only compared, never read, since a later source may have replaced it.
  QObject::connect(source, &QObject::destroyed, transition, [transition, source] {
    if (transition->eventSource() == source) transition->setEventSource(nullptr);
  });
}

}  // namespace vorn::uihost
