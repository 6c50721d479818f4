// varnoke-telsira: the program.
#include "app/app.h"

int main(int argc, char** argv) { return app::run(app::program_words(argc, argv)); }
