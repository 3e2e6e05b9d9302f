#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvString.h"

#include <cstdio>

// Starts the toolkit's runtime and reports its state.
int main(int argc, char** argv)
{
  try {
    const QvRxClass* root = QvRxObject::classDescriptor();
    std::printf("Quovel: toolkit runtime up; root class %s; message table ready (%s)\n",
                root->className().toUtf8().c_str(),
                errorMessageServices().messageText(eNotInitializedYet).toUtf8().c_str());
    return 0;
  }
  catch (const QvError& error) {
    std::fprintf(stderr, "Quovel: %s\n", error.messageText().toUtf8().c_str());
    return 1;
  }
}
