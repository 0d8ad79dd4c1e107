#include "application.hpp"

int main(int argc, char** argv) { return orvanta::app::RunApplication(argc, argv); }
