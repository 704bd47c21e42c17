int a = twice();
int b = 4;
int twice() { return b * 2; }
