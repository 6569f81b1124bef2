UPDATE System SET FirstRun = 1, FirstRunDateInteger = -2147483648;
