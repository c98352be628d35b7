// The Orvento desktop program.
#include "gui/TarnCommApp.h"

int main(int argc, char** argv) {
    return orvento::gui::CTarnCommApp().run(argc, argv);
}
