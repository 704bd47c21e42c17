void f() { x = "unclosed \" 
 /* no end