// The program: the application object and the entry routine.
#include "CQuorlApp.h"

wxIMPLEMENT_APP_NO_MAIN(CQuorlApp);

int main(int argc, char** argv)
{
    return RunApplication(argc, argv);
}
