// Forward declarations of the widget classes, for headers that only pass them along.
#pragma once

class QV_AnimatedWidget;
class QV_BaseWidget;
