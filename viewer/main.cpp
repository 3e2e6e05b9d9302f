#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxDynamicLinker.h"
#include "services/QvHostSystemServices.h"

#include <cstdio>

// Starts the toolkit's runtime with the host's services, reports its state and
// stops it again.
int main(int argc, char** argv)
{
  try {
    QvSmartPtr<QvHostSystemServices> services = QvRxObjectImpl<QvHostSystemServices>::createObject();
    runtimeInit(services.get());
    std::printf("Quovel: toolkit runtime started; %u classes registered, %u services\n",
                classDictionary()->count(), serviceDictionary()->count());
    runtimeShutdown();
    std::printf("Quovel: toolkit runtime stopped\n");
    return 0;
  }
  catch (const QvError& error) {
    std::fprintf(stderr, "Quovel: %s\n", error.messageText().toUtf8().c_str());
    return 1;
  }
}
