// tkunzip's native side: the host platform's record prints each box and name as it happens.
#include "unzip/platform_host.h"
#include "tools/tkunzip/tkunzip_front.h"

UnzipWindow StartFront()
{
    ResetHostRecord();
    hostRecord.onBox = PrintBox;
    hostRecord.onName = PrintName;
    return nullptr;
}

void StopFront() {}
