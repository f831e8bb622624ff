// Runs the viewer tests inside a QGuiApplication on the offscreen platform, with the EMF and
// WMF helpers of this build unless KAROMETTO_EMF2SVG and KAROMETTO_WMF2SVG already name others.
#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("KAROMETTO_EMF2SVG")) qputenv("KAROMETTO_EMF2SVG", KAROMETTO_EMF2SVG_PATH);
  if (qEnvironmentVariableIsEmpty("KAROMETTO_WMF2SVG")) qputenv("KAROMETTO_WMF2SVG", KAROMETTO_WMF2SVG_PATH);
  QGuiApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
